var d = app.activeDocument;
var s = d.stories()[0];
s.text(0, 4).set('cont', 'FUZZ');
d.pageItems()[0].set('XXsd', args.x || 'v');
s.get('cont');
