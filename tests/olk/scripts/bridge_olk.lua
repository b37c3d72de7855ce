seenByOLK = { FLAG_FOCUS = FLAG_FOCUS, PACKAGE_DIR = PACKAGE_DIR, Color = type(OLK.Color) }
setByOLK = "from OLK.lua"
