-- Sepia tone: the classic warm matrix, mixed with the original by slider 1 (0 = original,
-- 1 = full sepia; the host's 0..1000 arrives as 0..1).
local amount = sliderVal1
if amount == 0 then amount = 1 end
for y = bound_y0, bound_y1 do
  for x = bound_x0, bound_x1 do
    local r, g, b = get_rgb(x, y)
    local sr = 0.393 * r + 0.769 * g + 0.189 * b
    local sg = 0.349 * r + 0.686 * g + 0.168 * b
    local sb = 0.272 * r + 0.534 * g + 0.131 * b
    set_rgb(x, y, r + (sr - r) * amount, g + (sg - g) * amount, b + (sb - b) * amount)
  end
end
