local function work()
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
  return s
end
local best, r = math.huge, 0
for _ = 1, 5 do
  local t = os.clock()
  r = work()
  best = math.min(best, os.clock() - t)
end
print(string.format("%-44s %9.1f ms   (result %.0f)", "1,000,000-element array fill and sum", best * 1000, r))
