local t = os.clock()
local s, i = 0, 0
while i < 10000000 do
  s = s + i * 2
  i = i + 1
end
print(string.format("%-44s %9.1f ms   (result %.0f)", "10,000,000-iteration arithmetic loop", (os.clock() - t) * 1000, s))
