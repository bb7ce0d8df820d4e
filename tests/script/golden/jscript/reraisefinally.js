function Safe(a, b){
  var result;
  try {
    result = (a / b|0);
  }catch(_e){ 
    result = (-1);
  }
  return result;
}

print(Safe(10, 2));
print(Safe(1, 0));
print(Safe((-9), 3));

