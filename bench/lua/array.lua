local t = os.clock()
local a, i = {}, 0
while i < 1000000 do
  a[i] = i
  i = i + 1
end
local s = 0
i = 0
while i < 1000000 do
  s = s + a[i]
  i = i + 1
end
print(string.format("%-44s %9.1f ms   (result %.0f)", "1,000,000-element array fill and sum", (os.clock() - t) * 1000, s))
