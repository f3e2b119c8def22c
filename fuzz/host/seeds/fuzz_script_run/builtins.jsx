var t = 'fuzz text';
for (var i = 0; i < 20; i++) {
  t = JSON.stringify([t, t.split('').reverse().join(''), t.replace(/z/g, 'zz')]);
  JSON.parse(t); t.indexOf('q'); String.fromCharCode(65 + i).concat(t.slice(0, 10));
}
t.length;
