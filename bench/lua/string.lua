local function work()
  local s, i = "", 0
  while i < 100000 do
    s = s .. "x"
    i = i + 1
  end
  return s
end
local best, r = math.huge, ""
for _ = 1, 5 do
  local t = os.clock()
  r = work()
  best = math.min(best, os.clock() - t)
end
print(string.format("%-44s %9.1f ms   (length %d)", "100,000-piece string", best * 1000, #r))
