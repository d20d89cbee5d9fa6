-- Checker pattern: squares of side 8 + slider 1 x 56 pixels in the paint colour and colour
-- bank 1, with alpha from slider 2 (0 counts as opaque); flag 1 makes the second colour clear.
local side = math.floor(8 + sliderVal1 * 56)
local alpha = sliderVal2 > 0 and sliderVal2 or 1
local r1, g1, b1 = get_color()
local r2, g2, b2 = get_color1()
for y = bound_y0, bound_y1 do
  for x = bound_x0, bound_x1 do
    local odd = bit_and(bit_xor(math.floor(x / side), math.floor(y / side)), 1) == 1
    if odd then
      set_rgba(x, y, r1, g1, b1, alpha)
    elseif flagVal1 then
      set_rgba(x, y, 0, 0, 0, 0)
    else
      set_rgba(x, y, r2, g2, b2, alpha)
    end
  end
end
