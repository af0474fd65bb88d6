local function work()
  local s, i = 0, 0
  while i < 10000000 do
    s = s + i * 2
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
print(string.format("%-44s %9.1f ms   (result %.0f)", "10,000,000-iteration arithmetic loop", best * 1000, r))
