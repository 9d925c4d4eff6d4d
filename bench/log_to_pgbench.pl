#!/usr/bin/perl
# Turns the statements one request ran, as PostgreSQL logged them with log_statement = all, into a
# pgbench script that runs the same statements with the same values as parameters (pgbench -M
# prepared prepares each one once per connection, as the server does), all of them in one pipeline
# when there are several.
#
#   bench/log_to_pgbench.pl LOG_EXCERPT SCRIPT_OUT DEFINES_OUT [VALUE=EXPRESSION...]
#
# Only the statements of the connection that ran the most of them are kept (the request's own);
# the server's background statements on its idempotency table are left out. Each "$n" becomes a
# pgbench variable whose value is written to DEFINES_OUT, one "name=value" a line, for `-D`; a NULL
# and an empty text stay literals (NULL, ''). A value equal to a VALUE given becomes a variable set
# from its pgbench EXPRESSION on every run of the script (`437=random(1, 500)`: the number a
# benchmark request changes with every request). A value given as "insert:VALUE=SQL" is replaced,
# in INSERT statements only, by the SQL text itself (the key of a row the request inserted, taken
# from its sequence by an earlier statement of the script: `insert:1053421=currval(...)`). Prints
# the statement count.
use strict;
use warnings;

my ($log, $script, $defines, @varying) = @ARGV;
die "usage: $0 LOG SCRIPT DEFINES [VALUE=EXPRESSION...]\n" unless defined $defines;
my %inserted = map { /^insert:([^=]*)=(.*)$/ ? ($1 => $2) : () } @varying;
@varying = grep { !/^insert:/ } @varying;
my %varying = map { /^([^=]*)=(.*)$/ ? ($1 => $2) : () } @varying;
my %vary_name = map { $varying[$_] =~ /^([^=]*)=/ ? ($1 => "v$_") : () } 0 .. $#varying;
my %used;

my (%by_pid, $last);
open(my $in, '<', $log) or die "$log: $!\n";
while (my $line = <$in>) {
  chomp $line;
  if ($line =~ /\[(\d+)\] LOG:  (?:execute [^:]*|statement): (.*)$/) {
    $last = { text => $2, params => [] };
    push @{ $by_pid{$1} }, $last;
  } elsif ($line =~ /\[(\d+)\] DETAIL:  parameters: (.*)$/) {
    my $params = $2;
    my $st = $by_pid{$1} ? $by_pid{$1}[-1] : undef;
    next unless $st;
    while ($params =~ /\$(\d+) = (NULL|'((?:[^']|'')*)')(?:, |$)/g) {
      my ($n, $v) = ($1, $2 eq 'NULL' ? undef : $3);
      $v =~ s/''/'/g if defined $v;
      $st->{params}[$n] = [$v];
    }
  } elsif ($line !~ /^\d{4}-\d\d-\d\d / && $last) {
    $last->{text} .= "\n$line";  # a statement written over several lines
  } else {
    $last = undef;
  }
}
close $in;

my ($pid) = sort { @{ $by_pid{$b} } <=> @{ $by_pid{$a} } } keys %by_pid;
my @statements = $pid ? grep { $_->{text} !~ /idempotency_keys/ } @{ $by_pid{$pid} } : ();

open(my $out, '>', $script) or die "$script: $!\n";
open(my $def, '>', $defines) or die "$defines: $!\n";
my $k = 0;
for my $st (@statements) {
  $k++;
  my $text = $st->{text};
  my $insert = $text =~ /^\s*INSERT\b/i;
  $text =~ s{\$(\d+)}{
    my $p = $st->{params}[$1];
    if (!$p || !defined $p->[0]) { 'NULL' }
    elsif ($insert && exists $inserted{ $p->[0] }) { $inserted{ $p->[0] } }
    elsif ($p->[0] eq '') { "''" }  # pgbench -D takes no empty value
    elsif (exists $varying{ $p->[0] }) { $used{ $p->[0] } = 1; ":$vary_name{ $p->[0] }" }
    else { print $def "s${k}_$1=$p->[0]\n"; ":s${k}_$1" }
  }ge;
  $text =~ s/\s*;?\s*$//;
  $text =~ s/\n/ /g;
  print $out "$text;\n";
}
close $def;
close $out;
# Several statements go in one pipeline, so that round trips do not bound the limit: the server
# may pipeline fewer of them, never more.
if (%used || @statements > 1) {
  local @ARGV = ($script);
  my @lines = <>;
  open(my $again, '>', $script) or die "$script: $!\n";
  print $again "\\set $vary_name{$_} $varying{$_}\n" for sort keys %used;
  print $again "\\startpipeline\n" if @statements > 1;
  print $again @lines;
  print $again "\\endpipeline\n" if @statements > 1;
  close $again;
}
print scalar(@statements), "\n";
