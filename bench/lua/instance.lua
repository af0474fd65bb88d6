local t = os.clock()
local self = { x = 0 }
local i = 0
while i < 1000000 do
  self.x = self.x + 1
  i = i + 1
end
print(string.format("%-44s %9.1f ms   (result %d)", "1,000,000 instance-variable reads+writes", (os.clock() - t) * 1000, self.x))
