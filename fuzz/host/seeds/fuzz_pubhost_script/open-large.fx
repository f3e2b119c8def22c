open fx/large
