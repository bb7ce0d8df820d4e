function Fib(n){
  var result;
  if (n < 2) { 
    result = n;
  } else {
    result = Fib(n - 1) + Fib(n - 2);
  };
  return result;
}

print(Fib(0));
print(Fib(1));
print(Fib(20));

