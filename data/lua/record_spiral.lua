-- Records a painting script instead of changing pixels: a spiral stroke around the canvas centre
-- in the paint colour, for the host to replay with its own brush. The file is written to
-- scripts/luapaint.srp under the host's start directory.
local cx, cy = width / 2, height / 2
local turns = 3 + math.floor(sliderVal1 * 5)
local steps = turns * 48
local radius = math.min(width, height) * 0.45
paint_open(1554)
paint_select_brush("Round")
paint_brush_size(12)
paint_brush_opacity(80)
paint_brush_color(get_color())
paint_stroke_start(math.floor(cx), math.floor(cy))
for i = 1, steps do
  local t = i / steps
  local angle = t * turns * 2 * math.pi
  local x = cx + math.cos(angle) * radius * t
  local y = cy + math.sin(angle) * radius * t
  paint_stroke_pos(math.floor(x), math.floor(y), 0.3 + 0.7 * t)
end
paint_stroke_stop()
paint_close()
