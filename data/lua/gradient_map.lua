-- Gradient map: each pixel's lightness picks a colour on a ramp from deep violet through warm
-- orange to pale yellow; the hue and saturation come from the ramp, the lightness stays.
local stops = {
  {0.00, 0.30, 0.10, 0.45},
  {0.50, 0.85, 0.45, 0.15},
  {1.00, 0.95, 0.93, 0.70},
}
local function ramp(t)
  for i = 1, #stops - 1 do
    local a, b = stops[i], stops[i + 1]
    if t <= b[1] then
      local f = (t - a[1]) / (b[1] - a[1])
      return a[2] + (b[2] - a[2]) * f, a[3] + (b[3] - a[3]) * f, a[4] + (b[4] - a[4]) * f
    end
  end
  local last = stops[#stops]
  return last[2], last[3], last[4]
end
for y = bound_y0, bound_y1 do
  for x = bound_x0, bound_x1 do
    local _, _, l = get_hsl(x, y)
    local r, g, b = ramp(l)
    -- Take hue and saturation from the ramp colour: write it, read its HSL back from the
    -- destination, then set the pixel's own lightness.
    single_buffer(true)
    set_rgb(x, y, r, g, b)
    local h, s = get_hsl(x, y)
    single_buffer(false)
    set_hsl(x, y, h, s, l)
  end
end
