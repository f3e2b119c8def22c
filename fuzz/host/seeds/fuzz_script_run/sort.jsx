var a = new Array(300001).join('9,').split(',');
for (;;) { a.sort(); a.reverse(); }
