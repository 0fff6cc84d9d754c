// Where the bench driver listens; bench/driver reads the port from this line.
window.benchDriver = 'http://127.0.0.1:47621';
