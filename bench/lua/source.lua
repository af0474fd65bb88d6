-- The workloads of vm_source_bench in Lua 5.4: one line per workload,
-- "name ms", the best of five runs. Instances are tables with fields.
local function best(f)
  local b, r = math.huge, 0
  for _ = 1, 5 do
    local t = os.clock()
    r = f()
    b = math.min(b, os.clock() - t)
  end
  return b, r
end

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local self = { hp = 0, x = 0, y = 0, image_index = 0 }
local crowd = {}
for k = 1, 300 do crowd[k] = { hp = 0, x = k - 1 } end

local workloads = {
  { "fib", function() return fib(27) end },
  { "for", function()
      local s = 0
      for i = 0, 10000000 - 1 do s = s + i * 2 end
      return s
    end },
  { "while", function()
      local s, i = 0, 0
      while i < 10000000 do s = s + i * 2; i = i + 1 end
      return s
    end },
  { "array", function()
      local a = {}
      for i = 0, 1000000 - 1 do a[i] = i end
      local s = 0
      for i = 0, 1000000 - 1 do s = s + a[i] end
      return s
    end },
  { "array2", function()
      local a = {}
      for i = 0, 999 do
        local row = {}
        a[i] = row
        for j = 0, 999 do row[j] = i + j end
      end
      local s = 0
      for i = 0, 999 do
        for j = 0, 999 do s = s + a[i][j] end
      end
      return s
    end },
  { "instance", function()
      self.hp = 0
      for _ = 0, 1000000 - 1 do self.hp = self.hp + 1 end
      return self.hp
    end },
  { "with", function()
      local k = 0
      while k < 10000 do
        for n = 1, #crowd do local o = crowd[n]; o.hp = o.hp + 1 end
        k = k + 1
      end
      return k
    end },
  { "string", function()
      local s, n = "", 0
      for _ = 0, 100000 - 1 do
        s = s .. "x"
        if s == "xxxx" then n = n + 1 end
      end
      return #s + n
    end },
  { "builtin", function()
      self.x = 0
      for i = 0, 1000000 - 1 do
        self.x = self.x + 1
        self.y = self.x * 2
        self.image_index = i
      end
      return self.y
    end },
  { "abs", function()
      local s, abs = 0, math.abs
      for i = 0, 1000000 - 1 do s = s + abs(i - 500000) end
      return s
    end },
  { "tostring", function()
      local n = 0
      for i = 0, 100000 - 1 do n = n + #tostring(i) end
      return n
    end },
}

for _, w in ipairs(workloads) do
  local t, r = best(w[2])
  print(string.format("%-10s %9.1f   (result %.0f)", w[1], t * 1000, r))
end
