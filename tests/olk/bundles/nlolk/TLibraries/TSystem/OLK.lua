-- Test libraries: the kit's classes are found as globals, as the shipped library makes them.
OLK.using(OLK)
