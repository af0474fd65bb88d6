local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local t = os.clock()
local r = fib(27)
print(string.format("%-44s %9.1f ms   (result %d)", "fib(27) through a function call", (os.clock() - t) * 1000, r))
