-- A script below the package's top folder.
FixtureSub = { name = "sub/mod" }
