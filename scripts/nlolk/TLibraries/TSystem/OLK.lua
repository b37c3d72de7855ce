-- Shared helpers of the script classes; loaded after the constants and the classes.
OLK.using(OLK)

-- Sys.New calls CreateGlobal with its third argument on every object it makes; a package's
-- subclass overrides it to receive them.
for _, class in ipairs({OLK.SynchObject, OLK.Sprite, OLK.SpriteStream, OLK.Layer, OLK.Spline, OLK.Linkline,
                        OLK.Stabiline, OLK.Text}) do
  class.CreateGlobal = function(self, ...) end
end
