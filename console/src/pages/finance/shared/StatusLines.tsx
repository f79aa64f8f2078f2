export interface StatusLinesProps {
  status: string | null;
  error: string | null;
}

/** The progress or success line and the red error box of the page's actions. */
export function StatusLines({ status, error }: StatusLinesProps) {
  return (
    <>
      {status ? (
        <p role="status" className="text-tiny text-default-500">
          {status}
        </p>
      ) : null}
      {error ? (
        <div role="alert" className="rounded-medium border border-danger-200 bg-danger-50 px-3 py-2 text-small text-danger">
          {error}
        </div>
      ) : null}
    </>
  );
}
