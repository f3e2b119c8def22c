#!fx/pipe
echo not reached
