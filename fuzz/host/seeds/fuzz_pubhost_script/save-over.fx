new-document
save-as fx/link
save-copy fx/device
render 1 fx/pipe
