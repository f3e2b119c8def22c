#!job.cmdnew-documentframe f text 1 0 0 100 100
move f 1e999 0attributes f weight=nan
