# Menus, actions, progress and views: the test plug-in's menus, a chosen action whose progress
# run is cancelled at its third update, and the view of a new document.
menu-dump
menu-dump "Main:&Plug-Ins:Data Merge"
action 0x7E0854
new-document Report
views
progress-cancel 3
menu-choose "Main:Plug-Ins:Data Merge:Build Index"
progress-log
view-log
