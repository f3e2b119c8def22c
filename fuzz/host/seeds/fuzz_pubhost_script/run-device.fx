#!fx/device
echo not reached
