-- Invert: every colour channel becomes its complement; alpha stays. Channels are bytes / 255 and
-- writes truncate after x 255, so half a step is added to land exactly on 255 - byte.
local half = 0.5 / 255
for y = bound_y0, bound_y1 do
  for x = bound_x0, bound_x1 do
    local r, g, b = get_rgb(x, y)
    set_rgb(x, y, 1 - r + half, 1 - g + half, 1 - b + half)
  end
  if is_escape() == 1 then error("stopped by Escape") end
end
