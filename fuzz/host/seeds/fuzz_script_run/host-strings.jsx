var s = app.activeDocument.stories()[0];
for (;;) s.set('cont', s.get('cont') + s.get('cont'));
