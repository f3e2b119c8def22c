var s = ''; for (var i = 0; i < 40; i++) s += 'a';
/(a+)+b/.test(s);
