new-document
new-story "one two three four five six seven eight nine ten eleven twelve\rthirteen\nfourteen"
apply-attr 19 0 20 font=Helvetica size=18 align=justify
text-frame 19 1 36 36 136 86
lines 25
overset 19
fonts
autoflow 19
overset 19
render 1 page.png 0.5
path-text 25 "round and round"
