local t = os.clock()
local s, i = "", 0
while i < 100000 do
  s = s .. "x"
  i = i + 1
end
print(string.format("%-44s %9.1f ms   (length %d)", "100,000-piece string", (os.clock() - t) * 1000, #s))
