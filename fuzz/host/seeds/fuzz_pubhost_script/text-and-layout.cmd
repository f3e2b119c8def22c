# A document with a story in a two-column frame, a table, styles, a group, a master and a section.
new-document
new-story "Hello\rworld of text"
text-frame 19 1 36 36 300 200 2
table 19 end 2 3 1
cell-text 28 1 2 "cell \u00E9"
swatch 0 100 0 0
char-style Emphasis size=14
para-style Body align=justify
apply-attr 19 0 5 size=18 underline=1
frame Pic graphic 1 10 300 200 400
frame Box unassigned 1 220 300 300 400
group G Pic Box
layer Notes shown unlocked
master B Second 2
add-spread 2
section 2 S 1 style=upper-roman
save-as text-and-layout.pmh
