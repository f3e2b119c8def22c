#!fx/large
echo not reached
