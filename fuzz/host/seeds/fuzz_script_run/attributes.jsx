var r = app.activeDocument.stories()[0].text(1, 2);
r.set('XXvl', 3); r.get('XXvl') + r.get('leng');
