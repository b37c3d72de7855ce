-- Shared helpers of the script classes; loaded after the constants and the classes.
OLK.using(OLK)
