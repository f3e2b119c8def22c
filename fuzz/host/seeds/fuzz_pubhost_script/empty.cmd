new-document
save-as empty.pmh
