function P(n){
  if (n == 0) { 
    return ;
  };
  print(n);
}

function SignOf(n){
  var result;
  if (n > 0) { 
    return 1;
  };
  if (n < 0) { 
    return (-1);
  };
  result = 0;
  return result;
}

print(SignOf(5));
print(SignOf((-5)));
print(SignOf(0));
P(0);
P(3);

