local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local best, r = math.huge, 0
for _ = 1, 5 do -- the best of five runs, as vm_bench reports
  local t = os.clock()
  r = fib(27)
  best = math.min(best, os.clock() - t)
end
print(string.format("%-44s %9.1f ms   (result %d)", "fib(27) through a function call", best * 1000, r))
