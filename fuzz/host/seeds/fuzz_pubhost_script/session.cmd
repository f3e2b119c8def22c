# Session commands: ticks, the clock, alerts, choosers, a request no module answers.
tick 3
advance 1500
answer 1 2
language German
echo "hello world"
expect hello
clipboard some text
choose missing.txt 0
cancel-chooser
choosers
request 0x7E0107 21
alerts
language English
