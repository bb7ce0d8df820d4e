function F(n){
  var result;
  result = 0;
  try {
    if (n > 0) { 
      return n * 2;
    };
    result = (-1);
  }finally {
    print('finally');
  }
  return result;
}

print(F(4));
print(F(0));

