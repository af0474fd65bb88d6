local function work()
  local self = { hp = 0 }
  local i = 0
  while i < 1000000 do
    self.hp = self.hp + 1
    i = i + 1
  end
  return self.hp
end
local best, r = math.huge, 0
for _ = 1, 5 do
  local t = os.clock()
  r = work()
  best = math.min(best, os.clock() - t)
end
print(string.format("%-44s %9.1f ms   (result %d)", "1,000,000 instance-variable reads+writes", best * 1000, r))
