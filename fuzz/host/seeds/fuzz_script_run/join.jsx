for (var n = 1; ; n *= 10) new Array(n).join('').length;
