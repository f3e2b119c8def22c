open "fx/device"
