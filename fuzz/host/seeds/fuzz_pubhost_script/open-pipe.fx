open fx/pipe
echo not reached
