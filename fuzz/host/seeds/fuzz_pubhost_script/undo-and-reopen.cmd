# Edits undone and redone, a save, a revert and a second document.
new-document Report
new-story "abc"
insert-text 19 end "def"
delete-text 19 1 2
undo 2
redo
print-story 19
expect "main"
save-as undo-and-reopen.pmh
revert
new-document
front 0
print-document-list
close all
open undo-and-reopen.pmh
alerts
