open fx/link
