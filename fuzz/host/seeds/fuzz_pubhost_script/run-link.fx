#!fx/link
echo not reached
