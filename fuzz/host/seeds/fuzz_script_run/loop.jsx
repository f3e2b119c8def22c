try { while (true) {} } catch (e) { e.message; }
