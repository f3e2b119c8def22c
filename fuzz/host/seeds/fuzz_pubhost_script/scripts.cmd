new-document
script-set #1 cont x
script-get document name
script-get #5:0:1 cont
